/*
 * Tests how the shell judges a page's command before any handler runs, and the two-step call
 * admission built on that judgement. A Harness builds a real application over the fake backend
 * with a chosen CommandAuthority and plugins and runs its loop, so invoke takes the same host path
 * a page does. The fake backend counts handler calls, which lets tests prove that a refusal ran no
 * plugin code. The CallAdmission tests drive both steps: the first hands out a ticket, and the
 * second must present that ticket with the same command and text arguments before the handler
 * runs.
 */
#include "velmora/shell/command_check.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "command_authority.hpp"
#include "fake_backend.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/call_admission.hpp"
#include "velmora/shell/shell.hpp"

namespace velmora {
namespace {

using shell::Caller;
using shell::Refusal;

const Caller kLocalMain{"velmora", "localhost", "main", "main"};

// A built application over the fake backend, with the grants the program ships, so that calls
// take the same road as a page's.
struct Harness {
    testing::FakeBackend backend;
    std::optional<shell::App> app;

    // One default window entry is added so the application has a window to build. Build and loop
    // results are checked with EXPECT, so a broken harness shows up in whichever test made it.
    explicit Harness(std::unique_ptr<shell::CommandAuthority> authority,
                     std::vector<shell::PluginDescriptor> plugins = {}) {
        shell::ApplicationContext context;
        context.config.app.windows.emplace_back();
        context.authority = std::move(authority);
        shell::Builder builder(backend);
        for (auto& plugin : plugins) builder.plugin(std::move(plugin));
        auto built = std::move(builder).build(std::move(context));
        EXPECT_TRUE(built.ok());
        app.emplace(std::move(built).value());
        EXPECT_TRUE(app->runLoop({}).ok());
    }

    shell::Result<std::string> invoke(std::string_view command, const Caller& caller = kLocalMain) {
        // Every call passes "{}" as its arguments, so only the command and the caller vary between
        // cases.
        return backend.host->invoke(command, "{}", caller);
    }
};

std::unique_ptr<shell::CommandAuthority> shippedGrants() { return buildAuthority(); }

// Admits every command, so tests can reach the checks that come after the grant, such as whether
// the named plugin has a handler.
struct AdmitAll : shell::CommandAuthority {
    bool admits(std::string_view, const Caller&) const override { return true; }
};

// A plugin "echo" whose handler answers "say" with the arguments it was handed and "size" with
// their length.
std::vector<shell::PluginDescriptor> echoPlugin() {
    std::vector<shell::PluginDescriptor> plugins;
    plugins.push_back(shell::PluginDescriptor{
        "echo", [](shell::App&, shell::PluginApi) { return shell::success(); },
        [](std::string_view command,
           std::string_view args) -> std::optional<shell::Result<std::string>> {
            // Returning nullopt means the plugin has no answer for that command; the shell reports
            // it as notFound, as the shout call below shows.
            if (command == "size") return shell::Result<std::string>(std::to_string(args.size()));
            if (command != "say") return std::nullopt;
            return shell::Result<std::string>(std::string(args));
        }});
    return plugins;
}

struct Case {
    const char* name;
    std::string command;
    Caller caller;
    Refusal expected;
};

TEST(CommandCheck, EveryPageCallIsRefusedAsTheShellDecides) {
    // Names with a NUL or invalid UTF-8 are refused as nameBroken, and overlong names as
    // nameTooLong, before grants are consulted. "plugin:velmora-native|" is 22 bytes, so 1002 more
    // make 1024 and pass the length check, while 1025 do not. A granted command from a foreign
    // origin is refused, while one from another window passes the grant and stops at notFound
    // because no shipped plugin has a handler here.
    const Case cases[] = {
        {"granted probe, no handler", "plugin:velmora-native|is_available", kLocalMain,
         Refusal::notFound},
        {"granted render, no handler", "plugin:velmora-native|pdf_render_page", kLocalMain,
         Refusal::notFound},
        {"granted from another window",
         "plugin:velmora-native|save_file",
         {"velmora", "localhost", "other", ""},
         Refusal::notFound},
        {"unknown command", "plugin:velmora-native|read_disk", kLocalMain, Refusal::notGranted},
        {"wrong case in plugin", "plugin:Velmora-Native|is_available", kLocalMain,
         Refusal::notGranted},
        {"wrong case in command", "plugin:velmora-native|IS_AVAILABLE", kLocalMain,
         Refusal::notGranted},
        {"dashes for underscores", "plugin:velmora-native|is-available", kLocalMain,
         Refusal::notGranted},
        {"permission name instead", "plugin:velmora-native|allow-is-available", kLocalMain,
         Refusal::notGranted},
        {"trailing space", "plugin:velmora-native|is_available ", kLocalMain, Refusal::notGranted},
        {"embedded NUL", std::string("plugin:velmora-native|is_available\0x", 36), kLocalMain,
         Refusal::nameBroken},
        {"no command part", "plugin:velmora-native|", kLocalMain, Refusal::notGranted},
        {"no bar", "plugin:velmora-native", kLocalMain, Refusal::notGranted},
        {"granted core command, no handler", "plugin:window|title", kLocalMain, Refusal::notFound},
        {"core command outside the default set", "plugin:window|close", kLocalMain,
         Refusal::notGranted},
        {"core plugin under its manifest's name", "plugin:core:window|title", kLocalMain,
         Refusal::notGranted},
        {"log plugin, not granted", "plugin:log|log", kLocalMain, Refusal::notGranted},
        {"empty command", "", kLocalMain, Refusal::malformed},
        // The granted key with a tail that a C string would have cut off.
        {"NUL after the granted key", std::string("plugin:velmora-native|is_available\0", 35),
         kLocalMain, Refusal::nameBroken},
        {"lone surrogate", "plugin:velmora-native|is_available\xED\xA0\x80", kLocalMain,
         Refusal::nameBroken},
        {"not UTF-8", "plugin:velmora-native|is_available\xFF", kLocalMain, Refusal::nameBroken},
        {"overlong slash", "plugin:velmora-native\xC0\xAFis_available", kLocalMain,
         Refusal::nameBroken},
        {"at the limit", "plugin:velmora-native|" + std::string(1002, 'x'), kLocalMain,
         Refusal::notGranted},
        {"over the limit", "plugin:velmora-native|" + std::string(1003, 'x'), kLocalMain,
         Refusal::nameTooLong},
        {"application command", "greet", kLocalMain, Refusal::notFound},
        {"remote https page",
         "plugin:velmora-native|is_available",
         {"https", "localhost", "main", "main"},
         Refusal::foreignOrigin},
        {"other host on the scheme",
         "plugin:velmora-native|is_available",
         {"velmora", "evil", "main", "main"},
         Refusal::foreignOrigin},
        {"no origin at all",
         "plugin:velmora-native|is_available",
         {"", "", "main", "main"},
         Refusal::foreignOrigin},
    };
    Harness harness(shippedGrants());
    // Every case must fail with exactly its refusal text, and afterwards the handler count must
    // still be zero.
    for (const Case& c : cases) {
        auto outcome = harness.invoke(c.command, c.caller);
        ASSERT_FALSE(outcome.ok()) << c.name;
        EXPECT_EQ(outcome.error().message, shell::refusalText(c.expected)) << c.name;
    }
    EXPECT_EQ(harness.backend.host->handlerCalls(), 0u);
}

TEST(CommandCheck, RejectionTextsNeverCarryAPluginErrorCode) {
    Harness harness(shippedGrants());
    // No refusal text contains a plugin error code. Refusals of commands that name one contain no
    // underscore at all, so a page cannot read a code back out of its own command.
    for (Refusal refusal : {Refusal::malformed, Refusal::foreignOrigin, Refusal::notGranted,
                            Refusal::notFound, Refusal::nameBroken, Refusal::nameTooLong})
        for (const char* code : {"PDF_LOCKED", "PHOTOS_PERMISSION_DENIED", "SAVE_UNSUPPORTED"})
            EXPECT_EQ(shell::refusalText(refusal).find(code), std::string_view::npos);
    // A page that names a code in its command must not get it echoed back.
    for (const char* command : {"plugin:velmora-native|PDF_LOCKED", "PHOTOS_PERMISSION_DENIED",
                                "plugin:SAVE_UNSUPPORTED|x"}) {
        auto outcome = harness.invoke(command);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message.find("_"), std::string::npos) << command;
    }
}

TEST(CommandCheck, AdmittedCoreCommandsHaveNoHandler) {
    // With everything admitted, core plugins and an unknown plugin still answer notFound because
    // none of them registers a handler.
    Harness harness(std::make_unique<AdmitAll>());
    for (const char* command :
         {"plugin:window|title", "plugin:app|version", "plugin:path|join", "plugin:nobody|x"}) {
        auto outcome = harness.invoke(command);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message, shell::refusalText(Refusal::notFound)) << command;
    }
    EXPECT_EQ(harness.backend.host->handlerCalls(), 0u);
}

TEST(CommandCheck, AnAdmittedCommandReachesTheHandlerOfThePluginItNames) {
    Harness harness(std::make_unique<AdmitAll>(), echoPlugin());
    auto said = harness.invoke("plugin:echo|say");
    ASSERT_TRUE(said.ok());
    // The echo handler was handed "{}", the arguments invoke always sends.
    EXPECT_EQ(*said, "{}");
    EXPECT_EQ(harness.invoke("plugin:echo|shout").error().message,
              shell::refusalText(Refusal::notFound));
    // Both reached the handler, the one it has no answer for too; a plugin without one is
    // never called.
    EXPECT_EQ(harness.invoke("plugin:window|title").error().message,
              shell::refusalText(Refusal::notFound));
    EXPECT_EQ(harness.backend.host->handlerCalls(), 2u);
}

TEST(CommandCheck, TheCallerOriginComesFromThePageAddress) {
    struct Address {
        const char* address;
        bool local;
    };
    for (auto [address, local] :
         {Address{"velmora://localhost/index.html", true}, Address{"velmora://localhost", true},
          Address{"velmora://localhost/?a#b", true}, Address{"velmora://localhost:80/", false},
          Address{"velmora://localhost.evil.test/", false},
          Address{"blob:velmora://localhost/0f2c", false}, Address{"about:blank", false},
          Address{"https://localhost/", false}, Address{"", false}})
        EXPECT_EQ(shell::isLocalOrigin(shell::callerFromPageAddress(address, "main", "main")),
                  local)
            << address;
}

// The two halves of a call through the admission, against the real application's host.
struct Calls {
    // Admits every command and carries the echo plugin, so the admission rules are tested apart
    // from the grants.
    Harness harness{std::make_unique<AdmitAll>(), echoPlugin()};
    shell::CallAdmission admission;

    // With no ticket this is the first step, which asks for one. A ticket plus JSON text is the
    // second step, which runs the handler.
    shell::CallAnswer send(std::string command, std::optional<double> ticket = std::nullopt,
                           std::optional<std::string> json = std::nullopt) {
        return admission.answer({std::move(command), ticket, std::move(json)},
                                *harness.backend.host, kLocalMain);
    }
    // Returns 0 after recording a failure when no ticket came back; the zero case below shows 0 is
    // never accepted as a ticket.
    std::uint64_t ticketFor(std::string command) {
        auto answer = send(std::move(command));
        EXPECT_TRUE(std::holds_alternative<shell::CallTicket>(answer));
        auto* ticket = std::get_if<shell::CallTicket>(&answer);
        return ticket ? ticket->ticket : 0;
    }
    std::uint64_t handlerCalls() const { return harness.backend.host->handlerCalls(); }
};

// Gives a fixed marker text when the answer is some other alternative, so a wrong kind fails the
// comparison with a readable value.
std::string refusedWith(const shell::CallAnswer& answer) {
    auto* refused = std::get_if<shell::CallRefused>(&answer);
    return refused ? refused->message : "(not refused)";
}

std::string repliedWith(const shell::CallAnswer& answer) {
    auto* reply = std::get_if<shell::CallReply>(&answer);
    return reply ? reply->json : "(no reply)";
}

TEST(CallAdmission, ACommandAHandlerTakesGetsATicketAndItsArgumentsReachTheHandler) {
    Calls calls;
    // The first step only checks the command and records it as pending. Presenting the ticket with
    // arguments runs the handler and clears the pending entry.
    const std::uint64_t ticket = calls.ticketFor("plugin:echo|say");
    EXPECT_EQ(calls.handlerCalls(), 0u) << "the first half runs no handler";
    EXPECT_EQ(calls.admission.pendingCalls(), 1u);
    EXPECT_EQ(repliedWith(calls.send("plugin:echo|say", double(ticket), R"({"a":1})")),
              R"({"a":1})");
    EXPECT_EQ(calls.admission.pendingCalls(), 0u);
    // No text at all stands for no arguments.
    EXPECT_EQ(
        repliedWith(calls.send("plugin:echo|say", double(calls.ticketFor("plugin:echo|say")), "")),
        "{}");
    EXPECT_EQ(calls.handlerCalls(), 2u);
}

TEST(CallAdmission, ARefusedCommandGetsNoTicketAndRunsNoHandler) {
    Harness shipped(shippedGrants(), echoPlugin());
    shell::CallAdmission admission;
    struct Case {
        const char* command;
        Refusal expected;
    };
    // A refused first step, whether for a missing handler, a missing grant or an empty command,
    // leaves nothing pending and calls no handler.
    for (auto [command, expected] :
         {Case{"plugin:velmora-native|is_available", Refusal::notFound},
          Case{"plugin:echo|say", Refusal::notGranted}, Case{"", Refusal::malformed}}) {
        auto answer =
            admission.answer({command, std::nullopt, "{}"}, *shipped.backend.host, kLocalMain);
        EXPECT_EQ(refusedWith(answer), shell::refusalText(expected)) << command;
    }
    EXPECT_EQ(admission.pendingCalls(), 0u);
    EXPECT_EQ(shipped.backend.host->handlerCalls(), 0u);
}

TEST(CallAdmission, ASecondHalfWithoutItsOwnTicketIsMalformed) {
    const std::string malformed(shell::refusalText(Refusal::malformed));
    struct Case {
        const char* name;
        std::optional<double> ticket;  // nothing: the ticket the first half handed out
        const char* command;
        std::optional<std::string> json;
    };
    // The ticket arrives as a double, so zero, negative, fractional, NaN, huge and infinite values
    // must all be refused as malformed. So must a real ticket shown with another command, and a
    // second step whose arguments are absent rather than text.
    const Case cases[] = {
        {"never handed out", 7, "plugin:echo|say", "{}"},
        {"handed out for another command", std::nullopt, "plugin:echo|shout", "{}"},
        {"zero", 0, "plugin:echo|say", "{}"},
        {"negative", -1, "plugin:echo|say", "{}"},
        {"a fraction", 1.5, "plugin:echo|say", "{}"},
        {"not a number", std::nan(""), "plugin:echo|say", "{}"},
        {"beyond an exact number", 1e300, "plugin:echo|say", "{}"},
        {"infinite", HUGE_VAL, "plugin:echo|say", "{}"},
        {"arguments that are not text", std::nullopt, "plugin:echo|say", std::nullopt},
    };
    for (const Case& c : cases) {
        // Fresh Calls per case, so tickets, pending entries and handler counts start from nothing.
        Calls calls;
        const std::uint64_t issued = calls.ticketFor("plugin:echo|say");
        auto answer = calls.send(c.command, c.ticket ? *c.ticket : double(issued), c.json);
        EXPECT_EQ(refusedWith(answer), malformed) << c.name;
        EXPECT_EQ(calls.handlerCalls(), 0u) << c.name;
    }
}

TEST(CallAdmission, ATicketIsUsedOnceAndAWrongCommandLeavesItToItsOwn) {
    Calls calls;
    const double ticket = double(calls.ticketFor("plugin:echo|say"));
    // A ticket shown with the wrong command is refused but stays pending, so its own command can
    // still use it once; a second use is refused.
    EXPECT_EQ(refusedWith(calls.send("plugin:echo|shout", ticket, "{}")),
              shell::refusalText(Refusal::malformed));
    EXPECT_EQ(repliedWith(calls.send("plugin:echo|say", ticket, "[1]")), "[1]");
    EXPECT_EQ(refusedWith(calls.send("plugin:echo|say", ticket, "[1]")),
              shell::refusalText(Refusal::malformed));
    EXPECT_EQ(calls.handlerCalls(), 1u);
}

TEST(CallAdmission, TicketsBeyondTheInFlightCapDropTheOldest) {
    Calls calls;
    std::vector<std::uint64_t> tickets;
    // Asking for one ticket more than kMostPendingCalls drops the first one handed out, which is
    // then refused, while the second and the newest still work.
    for (std::size_t i = 0; i <= shell::CallAdmission::kMostPendingCalls; ++i)
        tickets.push_back(calls.ticketFor("plugin:echo|say"));
    EXPECT_EQ(calls.admission.pendingCalls(), shell::CallAdmission::kMostPendingCalls);
    EXPECT_EQ(refusedWith(calls.send("plugin:echo|say", double(tickets.front()), "{}")),
              shell::refusalText(Refusal::malformed));
    EXPECT_EQ(repliedWith(calls.send("plugin:echo|say", double(tickets[1]), "{}")), "{}");
    EXPECT_EQ(repliedWith(calls.send("plugin:echo|say", double(tickets.back()), "{}")), "{}");
}

// The rule at 1 MiB, so that the test does not fill 256 MiB twice; the shipped limit is the
// one the page's own check and its refusal name.
TEST(CallAdmission, ArgumentsOverTheLimitAreRefusedBeforeTheHandler) {
    constexpr std::size_t kLimit = 1024 * 1024;
    Calls calls;
    // Replacing the admission sets the smaller limit while keeping the same harness and host.
    calls.admission = shell::CallAdmission(kLimit);
    // Arguments of exactly the limit are accepted, and echo answers with their size, 1048576.
    EXPECT_EQ(
        repliedWith(calls.send("plugin:echo|size", double(calls.ticketFor("plugin:echo|size")),
                               std::string(kLimit, ' '))),
        std::to_string(kLimit));
    auto answer = calls.send("plugin:echo|size", double(calls.ticketFor("plugin:echo|size")),
                             std::string(kLimit + 1, ' '));
    // The refusal states the configured limit in MB, so 1048576 bytes reads as 1 MB. Only the
    // accepted call reached the handler.
    EXPECT_EQ(refusedWith(answer), "command refused: the arguments are larger than 1 MB");
    EXPECT_EQ(calls.handlerCalls(), 1u);
    // The shipped text and constant are checked without building an argument that large: 256 *
    // 1024 * 1024 bytes reads as 256 MB.
    EXPECT_EQ(shell::argumentsTooLargeText(),
              "command refused: the arguments are larger than 256 MB");
    EXPECT_EQ(shell::kArgumentLimitBytes, 256u * 1024 * 1024);
}

}  // namespace
}  // namespace velmora
