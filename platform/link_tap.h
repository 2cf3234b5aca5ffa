#pragma once
// What a link host shows a traffic recorder: every frame written, every read
// handed on, and each time the link comes up.  Called on the UI thread; the
// read is shown before whoever consumes it acts on it (which may send).
#include <cstdint>
#include <span>

namespace mvr::platform {

class LinkTap {
public:
    virtual ~LinkTap() = default;
    virtual void sent(std::span<const std::uint8_t> bytes) = 0;
    virtual void received(std::span<const std::uint8_t> bytes) = 0;
    virtual void linkUp() {}
};

}  // namespace mvr::platform
