/*
 * Decides which simulated faults strike a request or reply, drawing on one generator behind
 * mutex_. Methods take the lock before they call draw(), which takes none itself. The early
 * returns use up no random numbers, so switching one fault on shifts the draws that later ones
 * get.
 */
#include "sim/transport/faults.h"

#include <algorithm>
#include <set>

namespace mvr::sim {

bool Faults::admit() {
    if (o_.stopAfter < 0) return true;  // only a limit needs the count
    std::lock_guard lock(mutex_);
    if (admitted_ >= o_.stopAfter) return false;
    ++admitted_;
    return true;
}

bool Faults::chance(double p) {
    if (p <= 0.0) return false;
    if (p >= 1.0) return true;
    std::lock_guard lock(mutex_);
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

void Faults::maybeCorrupt(std::vector<std::uint8_t>& bytes, std::size_t from) {
    if (bytes.size() <= from || !chance(o_.corrupt)) return;
    // chance() has released mutex_ by now; holding it across that call would deadlock.
    std::lock_guard lock(mutex_);
    const auto i = static_cast<std::size_t>(draw(int(from), int(bytes.size() - 1)));
    // XOR with 1 to 255, never 0, so the byte surely changes.
    bytes[i] ^= static_cast<std::uint8_t>(draw(1, 255));
}

int Faults::delay() {
    if (o_.delayMs <= 0 && o_.jitterMs <= 0) return 0;
    std::lock_guard lock(mutex_);
    const int d = o_.delayMs + (o_.jitterMs > 0 ? draw(-o_.jitterMs, o_.jitterMs) : 0);
    return std::max(0, d);
}

std::vector<std::vector<std::uint8_t>> Faults::pieces(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 2) return {bytes};
    std::lock_guard lock(mutex_);
    // At most one piece per byte, so enough distinct cuts exist for the loop to end: 3 bytes need
    // at most 2, at positions 1 and 2.
    const int wanted = std::min<int>(draw(2, 4), int(bytes.size()));
    std::set<std::size_t> cuts;
    while (int(cuts.size()) < wanted - 1) cuts.insert(std::size_t(draw(1, int(bytes.size()) - 1)));
    std::vector<std::vector<std::uint8_t>> out;
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        out.emplace_back(bytes.begin() + long(start), bytes.begin() + long(cut));
        start = cut;
    }
    out.emplace_back(bytes.begin() + long(start), bytes.end());
    return out;
}

}  // namespace mvr::sim
