#pragma once
// The register-write queue: 400 slots, slot 0 reserved for the follow-up
// write, slots 1..top waiting.  The last appended pair leaves first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mvr::link {

struct RegisterWrite {
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
    friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
};

class WriteQueue {
public:
    static constexpr std::size_t kSlots = 400;

    void clear() { top_ = 0; }
    // False (and nothing stored) once slots 1..399 are full.
    bool append(RegisterWrite w);
    // Takes the pair in slot top and lowers top; std::nullopt when empty.
    std::optional<RegisterWrite> takeTop();
    std::size_t top() const { return top_; }
    bool empty() const { return top_ == 0; }
    // Slot 0, used only by the follow-up write.
    void setSlotZero(RegisterWrite w) { slots_[0] = w; }
    RegisterWrite slot(std::size_t i) const { return i < kSlots ? slots_[i] : RegisterWrite{}; }

private:
    std::array<RegisterWrite, kSlots> slots_{};
    std::size_t top_ = 0;
};

}  // namespace mvr::link
