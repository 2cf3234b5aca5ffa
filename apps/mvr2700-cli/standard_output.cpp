#include "standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mvr::cli {

WriteResult WriteStandardOutput(const std::string& text, std::string* reason) {
    errno = 0;
    const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (ok) return WriteResult::Written;
    const int error = errno;
    std::clearerr(stdout);
    if (error == EPIPE) return WriteResult::ReaderGone;
    if (reason) *reason = std::strerror(error != 0 ? error : EIO);
    return WriteResult::Failed;
}

void EndAsBrokenPipe() {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    std::_Exit(kExitReaderGone);
}

}  // namespace mvr::cli
