#pragma once
// Which of the controller's three logs a request, a reply or a transfer is about.
// The value is the log byte on the wire; a reply may carry any other byte, which
// then matches none of the three.
namespace mvr::device {

enum class LogKind : int { Alarm = 1, Data = 2, Event = 3 };

constexpr int code(LogKind kind) { return static_cast<int>(kind); }

}  // namespace mvr::device
