// The web engine's debugging doors: environment variables that open an inspector on a port,
// load code into the page's process, hand the engine's options to whoever starts the program,
// or weaken its sandbox. The shipped program clears them before the engine starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::shell {

/// Whether the variable called `name` is one of those doors.
bool isEngineDoorVariable(std::string_view name);

/// The names of such variables in `environment` ("NAME=value" entries, a null pointer last).
std::vector<std::string> engineDoorVariables(const char* const* environment);

}  // namespace velmora::shell
