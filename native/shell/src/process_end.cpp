/*
 * Ends the process at once with a status after flushing standard output and error, and writes
 * fatal errors as one prefixed line before ending with the failure status.
 */
#include "velmora/shell/process_end.hpp"

#include <unistd.h>

#include <cstdio>

namespace velmora::shell {

void endProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit runs no atexit handlers and no static destructors, so only the flushes above push out
    // buffered output.
    _exit(status);
}

void fatalError(std::string_view message) {
    std::fprintf(stderr, "velmora-studio: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    endProcess(kFailureExitStatus);
}

}  // namespace velmora::shell
