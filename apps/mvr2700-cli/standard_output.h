#pragma once
// Standard output of mvr2700-cli.  Qt's sockets ignore SIGPIPE, so a reader
// that goes away (`watch | head -2`) shows up only as a failed write; each
// write is checked so that the program ends instead of polling on unheard.
#include <optional>
#include <string>

namespace mvr::cli {

// How a run ends when standard output cannot take a write: its exit status and
// the line for standard error (empty when the reader went away).
struct OutputFailure {
    int exitCode;
    std::string message;
};

// Writes and flushes `text`; nothing when it was written.
std::optional<OutputFailure> WriteStandardOutput(const std::string& text);

// The exit status main() returns once the reader of standard output is gone;
// main() then ends the process as SIGPIPE would have (status 141 in a shell).
inline constexpr int kExitReaderGone = 141;
[[noreturn]] void EndAsBrokenPipe();

}  // namespace mvr::cli
