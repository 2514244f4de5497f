// The one way the process ends: standard output and error flushed, then _exit, so that no
// static destructor or atexit handler runs while WebKit's threads still use what they free.
#pragma once

#include <string_view>

namespace velmora::shell {

inline constexpr int kFailureExitStatus = 101;

[[noreturn]] void endProcess(int status);

/// "velmora-studio: <message>" on standard error, then status 101.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace velmora::shell
