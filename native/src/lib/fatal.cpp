/*
 * Writes the message as one prefixed line on standard error and exits with status 101 through
 * std::exit, which still runs atexit handlers and static destructors.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmora {

void fatalError(std::string_view message) {
    std::fprintf(stderr, "velmora-studio: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
    std::exit(kStartupFailureStatus);
}

}  // namespace velmora
