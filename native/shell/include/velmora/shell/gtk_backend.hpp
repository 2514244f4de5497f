// The GTK 3 + WebKitGTK 4.1 implementation of the shell's platform work.
#pragma once

#include <memory>

#include "velmora/shell/shell.hpp"

namespace velmora::shell {

std::unique_ptr<Backend> makeGtkBackend();

}  // namespace velmora::shell
