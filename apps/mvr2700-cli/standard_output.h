#pragma once
// Standard output of mvr2700-cli.  Qt's sockets ignore SIGPIPE, so a reader
// that goes away (`watch | head -2`) shows up only as a failed write; each
// write is checked so that the program ends instead of polling on unheard.
#include <string>

namespace mvr::cli {

enum class WriteResult { Written, ReaderGone, Failed };

// Writes and flushes `text`.  On Failed, `reason` holds the system's reason.
WriteResult WriteStandardOutput(const std::string& text, std::string* reason);

// The exit status main() returns once the reader of standard output is gone;
// main() then ends the process as SIGPIPE would have (status 141 in a shell).
inline constexpr int kExitReaderGone = 141;
[[noreturn]] void EndAsBrokenPipe();

}  // namespace mvr::cli
