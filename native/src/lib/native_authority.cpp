/*
 * Builds the command authority from the native plugin's grant table alone.
 */
#include "command_authority.hpp"
#include "native_grants.hpp"

namespace velmora {

std::unique_ptr<shell::CommandAuthority> buildAuthority() {
    return std::make_unique<GrantAuthority>(nativeGrantTable());
}

}  // namespace velmora
