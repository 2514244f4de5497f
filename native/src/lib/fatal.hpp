// The one way start-up ends on a failure: a line on standard error and exit status 101.
#pragma once

#include <string_view>

namespace velmora {

inline constexpr int kStartupFailureStatus = 101;

[[noreturn]] void fatalError(std::string_view message);

}  // namespace velmora
