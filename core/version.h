#pragma once

namespace mvr {
// Version of this suite of tools (not of the controller firmware).
extern const char* const kToolsVersion;
}
