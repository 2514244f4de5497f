// The command authority the application context carries: the full granted-command table when
// the permission data is part of the build, the native plugin's grants alone otherwise.
#pragma once

#include <memory>

#include "velmora/shell/context.hpp"

namespace velmora {

/// Throws when the permission data does not build; that stops the context builder.
std::unique_ptr<shell::CommandAuthority> buildAuthority();

}  // namespace velmora
