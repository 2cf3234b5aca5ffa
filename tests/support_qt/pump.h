#pragma once
// Runs the event loop in short slices until `done` holds or `timeoutMs` passed,
// as the engine's own timers and sockets need it; true if `done` held.
#include <functional>

namespace mvr::test {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace mvr::test
