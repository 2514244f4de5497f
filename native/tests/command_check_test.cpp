#include "velmora/shell/command_check.hpp"

#include <gtest/gtest.h>

#include "fake_backend.hpp"
#include "native_grants.hpp"
#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/shell.hpp"

namespace velmora {
namespace {

using shell::Caller;
using shell::Refusal;

const Caller kLocalMain{"velmora", "localhost", "main", "main"};

// A built application over the fake backend, with the native-only grants, so that calls take
// the same road as a page's.
struct Harness {
    testing::FakeBackend backend;
    std::optional<shell::App> app;

    explicit Harness(std::unique_ptr<shell::CommandAuthority> authority,
                     std::vector<shell::PluginDescriptor> plugins = {}) {
        shell::ApplicationContext context;
        context.config.app.windows.push_back(shell::WindowConfig{});
        context.authority = std::move(authority);
        shell::Builder builder(backend);
        for (auto& plugin : plugins) builder.plugin(std::move(plugin));
        auto built = std::move(builder).build(std::move(context));
        EXPECT_TRUE(built.ok());
        app.emplace(std::move(built).value());
        EXPECT_TRUE(app->runLoop({}).ok());
    }

    shell::Result<std::string> invoke(std::string_view command, const Caller& caller = kLocalMain) {
        return backend.host->invoke(command, "{}", caller);
    }
};

std::unique_ptr<shell::CommandAuthority> nativeOnly() {
    return std::make_unique<GrantAuthority>(nativeGrantTable());
}

struct Case {
    const char* name;
    std::string command;
    Caller caller;
    Refusal expected;
};

TEST(CommandCheck, EveryPageCallIsRefusedAsTheShellDecides) {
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
         Refusal::notGranted},
        {"no command part", "plugin:velmora-native|", kLocalMain, Refusal::notGranted},
        {"no bar", "plugin:velmora-native", kLocalMain, Refusal::notGranted},
        {"core command not yet granted", "plugin:window|title", kLocalMain, Refusal::notGranted},
        {"empty command", "", kLocalMain, Refusal::malformed},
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
    Harness harness(nativeOnly());
    for (const Case& c : cases) {
        auto outcome = harness.invoke(c.command, c.caller);
        ASSERT_FALSE(outcome.ok()) << c.name;
        EXPECT_EQ(outcome.error().message, shell::refusalText(c.expected)) << c.name;
    }
    EXPECT_EQ(harness.backend.host->handlerCalls(), 0u);
}

TEST(CommandCheck, RejectionTextsNeverCarryAPluginErrorCode) {
    Harness harness(nativeOnly());
    for (Refusal refusal :
         {Refusal::malformed, Refusal::foreignOrigin, Refusal::notGranted, Refusal::notFound})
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
    struct AdmitAll : shell::CommandAuthority {
        bool admits(std::string_view, const Caller&) const override { return true; }
    };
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
    struct AdmitAll : shell::CommandAuthority {
        bool admits(std::string_view, const Caller&) const override { return true; }
    };
    shell::PluginDescriptor echo{
        "echo", [](shell::App&, shell::PluginApi) { return shell::success(); },
        [](std::string_view command,
           std::string_view args) -> std::optional<shell::Result<std::string>> {
            if (command != "say") return std::nullopt;
            return shell::Result<std::string>(std::string(args));
        }};
    std::vector<shell::PluginDescriptor> plugins;
    plugins.push_back(std::move(echo));
    Harness harness(std::make_unique<AdmitAll>(), std::move(plugins));
    auto said = harness.invoke("plugin:echo|say");
    ASSERT_TRUE(said.ok());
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

TEST(NativeGrants, HoldExactlyTheSevenNativeCommandsInByteOrder) {
    GrantTable table = nativeGrantTable();
    std::vector<std::string> keys;
    for (const auto& [key, records] : table) {
        keys.push_back(key);
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].windows.size(), 1u);
        EXPECT_EQ(records[0].windows[0].text(), "*");
        EXPECT_TRUE(records[0].webviews.empty());
        EXPECT_FALSE(records[0].scope.has_value());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "plugin:velmora-native|is_available", "plugin:velmora-native|pdf_close",
                        "plugin:velmora-native|pdf_open", "plugin:velmora-native|pdf_render_page",
                        "plugin:velmora-native|save_file", "plugin:velmora-native|save_image",
                        "plugin:velmora-native|share_file"}));
}

TEST(NativeGrants, GlobPatternsMatchLabels) {
    EXPECT_TRUE(GlobPattern("*").matches("main"));
    EXPECT_TRUE(GlobPattern("*").matches(""));
    EXPECT_TRUE(GlobPattern("ma?n").matches("main"));
    EXPECT_TRUE(GlobPattern("m*n").matches("main"));
    EXPECT_FALSE(GlobPattern("m*x").matches("main"));
    EXPECT_FALSE(GlobPattern("main").matches("mainx"));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(BridgeScript, DefinesThePageBridgeAndTheShellGlobalUnderTheSharedNames) {
    EXPECT_EQ(shell::kPageBridgeName, "__VELMORA_BRIDGE__");
    EXPECT_EQ(shell::kShellGlobalName, "__VELMORA__");
    const std::string& script = shell::bridgeScript();
    EXPECT_NE(script.find("fixed(\"__VELMORA_BRIDGE__\", { invoke: invoke })"), std::string::npos);
    EXPECT_NE(script.find("fixed(\"__VELMORA__\", {})"), std::string::npos);
    EXPECT_NE(script.find("if (window.top !== window) return;"), std::string::npos)
        << "the top frame only";
}

}  // namespace
}  // namespace velmora
