#pragma once
// Fault injection shared by the simulator's transports.  Every decision comes
// from one seeded generator, so a run with the same --seed and the same
// requests makes the same faults.  Thread-safe: the UDP port decides on its
// own thread while TCP and serial decide on the event loop; a fault that is
// not asked for costs no lock.
#include <cstdint>
#include <mutex>
#include <random>
#include <vector>

namespace mvr::sim {

struct FaultOptions {
    double drop = 0.0;           // replies lost (UDP: also requests lost on the way in)
    double corrupt = 0.0;        // one byte of the reply changed
    int delayMs = 0;             // each reply held back this long ...
    int jitterMs = 0;            // ... give or take this much
    bool split = false;          // a reply leaves in several writes
    bool merge = false;          // two replies leave in one write
    double duplicate = 0.0;      // UDP: a reply sent twice
    bool refuseWrites = false;   // writes answered with exception replies
    bool failWrites = false;     // block writes answered with result 2
    long long stopAfter = -1;    // requests answered before the controller falls silent
    double closeMidReply = 0.0;  // TCP: the connection closed half-way through a reply
    std::uint32_t seed = 1;
};

class Faults {
public:
    explicit Faults(const FaultOptions& o) : o_(o), rng_(o.seed) {}
    const FaultOptions& options() const { return o_; }

    // Counts the request; false once --stop-after is used up.
    bool admit();
    bool chance(double p);
    bool dropReply() { return chance(o_.drop); }
    bool dropRequest() { return chance(o_.drop); }
    // Flips bits of one byte at or after `from`, if the dice say so.
    void maybeCorrupt(std::vector<std::uint8_t>& bytes, std::size_t from);
    int delay();
    // The reply cut into 2-4 pieces at random places.
    std::vector<std::vector<std::uint8_t>> pieces(const std::vector<std::uint8_t>& bytes);
    int uniform(int lo, int hi) {
        std::lock_guard lock(mutex_);
        return draw(lo, hi);
    }

private:
    int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    FaultOptions o_;
    std::mutex mutex_;  // the generator and the count
    std::mt19937 rng_;
    long long admitted_ = 0;
};

}  // namespace mvr::sim
