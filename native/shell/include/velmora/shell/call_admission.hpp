// A page's call crosses the bridge in two halves: the command alone, checked and refused before
// anything of the arguments crosses; then, for a command that a handler will take, the arguments
// as JSON text under the ticket the first half handed out. Plain C++; the bridge's GTK side only
// reads the message and delivers the answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/shell.hpp"

namespace velmora::shell {

/// One half of a call as the page sent it.
struct CallMessage {
    std::string command;
    /// The ticket as the page's number; absent in a first half.
    std::optional<double> ticket;
    /// The arguments' JSON text; absent when the message carries no text under that name.
    std::optional<std::string> argumentsJson;
};

/// The first half was admitted: the page sends the arguments under this ticket.
struct CallTicket {
    std::uint64_t ticket = 0;
};
/// The handler's reply as JSON text.
struct CallReply {
    std::string json;
};
/// The text the call rejects with.
struct CallRefused {
    std::string message;
};

using CallAnswer = std::variant<CallTicket, CallReply, CallRefused>;

/// The calls of one window: the tickets handed out and the arguments they still wait for.
class CallAdmission {
public:
    /// Admitted calls waiting for their arguments beyond this many drop the oldest ticket.
    static constexpr std::size_t kMostPendingCalls = 64;

    /// `argumentLimitBytes`: the shipped limit; a test may hold the same rule at a smaller size.
    explicit CallAdmission(std::size_t argumentLimitBytes = kArgumentLimitBytes)
        : argumentLimit_(argumentLimitBytes) {}

    CallAnswer answer(const CallMessage& message, WindowHost& host, const Caller& caller);

    std::size_t pendingCalls() const { return pending_.size(); }

private:
    CallAnswer admit(const std::string& command, const WindowHost& host, const Caller& caller);
    CallAnswer complete(const CallMessage& message, std::uint64_t ticket, WindowHost& host,
                        const Caller& caller);

    std::map<std::uint64_t, std::string> pending_;  // by ticket: the command it was issued for
    std::uint64_t nextTicket_ = 1;
    std::size_t argumentLimit_;
};

}  // namespace velmora::shell
