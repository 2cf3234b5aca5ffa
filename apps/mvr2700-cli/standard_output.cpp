/*
 * Writes text to standard output and flushes it at once, so that a failure shows in the same call;
 * a closed pipe gets its own exit code and no message.
 */
#include "standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cli/options.h"

namespace mvr::cli {

std::optional<OutputFailure> WriteStandardOutput(const std::string& text) {
    errno = 0;
    const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (ok) return std::nullopt;
    const int error = errno;
    std::clearerr(stdout);
    if (error == EPIPE) return OutputFailure{kExitReaderGone, {}};
    return OutputFailure{kExitOutputFailed, std::string("cannot write standard output: ") +
                                                std::strerror(error != 0 ? error : EIO)};
}

void EndAsBrokenPipe() {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    // Reached only if the signal did not end the process.
    std::_Exit(kExitReaderGone);
}

}  // namespace mvr::cli
