// The gate every page command passes before anything native runs. Pure logic.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "velmora/shell/context.hpp"

namespace velmora::shell {

inline constexpr std::string_view kLocalScheme = "velmora";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOrigin = "velmora://localhost";

enum class Refusal { malformed, foreignOrigin, notGranted, notFound, nameBroken, nameTooLong };

/// Longer command names are refused before they cross: no command is a tenth of it.
inline constexpr std::size_t kCommandNameLimitBytes = 1024;

/// The fixed text a refused call rejects with. It never echoes the page's command, so no
/// rejection can be mistaken for a plugin's error code.
std::string_view refusalText(Refusal refusal);

/// An admitted call: `plugin` is empty for a command addressed to the application itself.
struct Dispatch {
    std::string plugin;
    std::string command;
};

using CheckOutcome = std::variant<Dispatch, Refusal>;

bool isLocalOrigin(const Caller& caller);

/// The caller as seen from the page's address; an address that does not parse has no origin.
Caller callerFromPageAddress(std::string_view address, std::string_view windowLabel,
                             std::string_view webviewLabel);

/// A command name that could not be the name the page wrote: one holding a NUL or bytes that
/// are not UTF-8 (a lone surrogate among them), or one over the limit. Nothing for a sound one.
std::optional<Refusal> commandNameFault(std::string_view command);

CheckOutcome checkCommand(std::string_view command, const Caller& caller,
                          const CommandAuthority& authority);

}  // namespace velmora::shell
