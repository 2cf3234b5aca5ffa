#pragma once
// JSON string literals: one escaping rule for every document the tools write
// (the command line's reports, the configuration backup).
#include <string>
#include <string_view>

namespace mvr::util {

// Appends `text` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

inline std::string JsonQuote(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

}  // namespace mvr::util
