#pragma once
// The traffic tap as the link hosts see it: every frame written and every read
// handed on goes to the tap, and a link coming up is noted there.
#include "gui/instruments/traffic_tap.h"
#include "platform/link_tap.h"

namespace mvr::gui {

class TapOnLinks final : public platform::LinkTap {
public:
    explicit TapOnLinks(TrafficTap& tap) : tap_(tap) {}
    void sent(std::span<const std::uint8_t> bytes) override { tap_.sent(bytes); }
    void received(std::span<const std::uint8_t> bytes) override { tap_.received(bytes); }
    void linkUp() override { tap_.linkUp(); }

private:
    TrafficTap& tap_;
};

}  // namespace mvr::gui
