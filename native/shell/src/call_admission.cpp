#include "velmora/shell/call_admission.hpp"

#include <cmath>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/command_check.hpp"

namespace velmora::shell {
namespace {

CallRefused malformed() { return CallRefused{std::string(refusalText(Refusal::malformed))}; }

// A ticket is one this side could have handed out: a whole number from 1 up, within what a
// JavaScript number holds exactly. Anything else (NaN, a fraction, a negative) is no ticket.
std::optional<std::uint64_t> ticketOf(double number) {
    constexpr double kLargestExact = 9007199254740992.0;  // 2^53
    if (!std::isfinite(number) || number < 1 || number > kLargestExact ||
        number != std::floor(number))
        return std::nullopt;
    return static_cast<std::uint64_t>(number);
}

}  // namespace

CallAnswer CallAdmission::answer(const CallMessage& message, WindowHost& host,
                                 const Caller& caller) {
    if (!message.ticket) return admit(message.command, host, caller);
    std::optional<std::uint64_t> ticket = ticketOf(*message.ticket);
    if (!ticket) return malformed();
    return complete(message, *ticket, host, caller);
}

CallAnswer CallAdmission::admit(const std::string& command, const WindowHost& host,
                                const Caller& caller) {
    if (Status admitted = host.admit(command, caller); !admitted)
        return CallRefused{admitted.error().message};
    if (pending_.size() >= kMostPendingCalls) pending_.erase(pending_.begin());
    const std::uint64_t ticket = nextTicket_++;
    pending_.emplace(ticket, command);
    return CallTicket{ticket};
}

CallAnswer CallAdmission::complete(const CallMessage& message, std::uint64_t ticket,
                                   WindowHost& host, const Caller& caller) {
    auto pending = pending_.find(ticket);
    if (pending == pending_.end() || pending->second != message.command) return malformed();
    pending_.erase(pending);
    if (!message.argumentsJson) return malformed();
    static const std::string kNoArguments = "{}";
    const std::string& json =
        message.argumentsJson->empty() ? kNoArguments : *message.argumentsJson;
    // The size is held against the limit only for a handler that is about to get them.
    Result<std::string> outcome = host.invoke(
        message.command,
        [&json, limit = argumentLimit_]() -> Result<std::string> {
            if (json.size() > limit) return Error{argumentsTooLargeText(limit)};
            return json;
        },
        caller);
    if (!outcome) return CallRefused{outcome.error().message};
    return CallReply{std::move(outcome).value()};
}

}  // namespace velmora::shell
