// The command authority the application context carries: the twelve permission manifests and
// the granted-command table.
#pragma once

#include <memory>

#include "velmora/shell/context.hpp"

namespace velmora {

/// Throws when the permission data does not build; that stops the context builder.
std::unique_ptr<shell::CommandAuthority> buildAuthority();

}  // namespace velmora
