/*
 * Moves one index up before a store and down after a read, so neither touches slot 0.
 */
#include "core/link/write_queue.h"

namespace mvr::link {

bool WriteQueue::append(RegisterWrite w) {
    if (top_ + 1 >= kSlots) return false;
    slots_[++top_] = w;
    return true;
}

std::optional<RegisterWrite> WriteQueue::takeTop() {
    if (top_ == 0) return std::nullopt;
    return slots_[top_--];
}

}  // namespace mvr::link
