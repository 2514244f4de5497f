/*
 * Adapts the permissions library's command authority to the shell's interface by copying the
 * caller's scheme, host, window label and webview label into the library's caller type.
 */
#include <stdexcept>

#include "command_authority.hpp"
#include "velmora/permissions/authority.hpp"

namespace velmora {
namespace {

class PermissionAuthority final : public shell::CommandAuthority {
public:
    explicit PermissionAuthority(permissions::CommandAuthority authority)
        : authority_(std::move(authority)) {}

    bool admits(std::string_view key, const shell::Caller& caller) const override {
        return authority_.admits(key, permissions::Caller{caller.scheme, caller.host,
                                                          caller.windowLabel, caller.webviewLabel});
    }

private:
    permissions::CommandAuthority authority_;
};

}  // namespace

std::unique_ptr<shell::CommandAuthority> buildAuthority() {
    auto built = permissions::buildCommandAuthority();
    // A failed build throws with the same message shape as unwrap in application_context.cpp, and
    // that throw stops the context builder.
    if (!built)
        throw std::runtime_error("called `Result::unwrap()` on an `Err` value: " +
                                 built.error().message);
    return std::make_unique<PermissionAuthority>(std::move(built).value());
}

}  // namespace velmora
