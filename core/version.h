#pragma once
#include <string>
#include <string_view>

namespace mvr {
// Version of this suite of tools as built (the package's version), not of the
// controller firmware.
extern const char* const kToolsVersion;

// The release each window shows in its caption.
inline constexpr std::string_view kMainToolRelease = "V2.4 (2025-08-07)";
inline constexpr std::string_view kUdpToolRelease = "V0.6 (2025-08-07)";

// What --version prints after the program's name: the window's release, when
// the program has a window, then the build: "V2.4 (2025-08-07) build 0.1.0".
std::string VersionText(std::string_view release = {});
// The whole line: "MVR-2700 V2.4 (2025-08-07) build 0.1.0", "mvr2700-cli build 0.1.0".
std::string VersionLine(std::string_view program, std::string_view release = {});
}  // namespace mvr
