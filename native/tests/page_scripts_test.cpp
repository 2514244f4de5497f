// The scripts the shell puts in the page: each file's text as the build embeds it, called with
// the parameters the shell gives it. What the scripts do in a page is tested beside them, in
// native/shell/page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/command_check.hpp"
#include "velmora/shell/probe.hpp"

namespace velmora {
namespace {

// Reads the named script from the folder the build supplies as VELMORA_PAGE_SCRIPT_DIR, in binary
// mode so every byte stays as written. A file that cannot be opened is reported with its name, but
// the function still returns an empty string instead of stopping the test.
std::string pageFile(const std::string& name) {
    std::ifstream file(std::string(VELMORA_PAGE_SCRIPT_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    // The pair of istreambuf_iterators copies every byte up to end of file into the returned
    // string.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The names the script reads as `parameters.name`.
std::set<std::string> namesRead(const std::string& script) {
    // A set, so a name read several times counts once and the names compare sorted.
    std::set<std::string> names;
    // The \b stops a match inside a longer word such as "myparameters.x". The capture takes only
    // letters: "parameters.bridgeName)" yields "bridgeName", and a bracketed read such as
    // parameters["x"] is not seen.
    const std::regex read(R"(\bparameters\.([A-Za-z]+))");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), read);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// Each generator must return its file whole, inside "(function (parameters) {\n" and "\n})",
// followed by a call with one object literal and a final newline.
TEST(PageScripts, EachIsItsFileWhole) {
    // The token must show up word for word as the "token" value in the bridge call.
    const std::string token = "0123abcd";
    struct Case {
        const char* file;
        std::string script;
        std::string call;
    };
    const Case cases[] = {
        {"bridge.js", shell::bridgeScript(token),
         R"(({"token": "0123abcd", "channel": "velmora", "bridgeName": "__VELMORA_BRIDGE__", )"
         R"("shellGlobalName": "__VELMORA__", "argumentLimit": 268435456, "nameLimit": 1024, )"
         R"("uncopyable": "command refused: the arguments cannot be copied", )"
         R"("tooLarge": "command refused: the arguments are larger than 256 MB", )"
         R"("nameBroken": "command refused: the command name holds a NUL or an unpaired )"
         R"(surrogate", "nameTooLong": "command refused: the command name is longer than 1024 )"
         R"(bytes"});)"},
        {"start_failure.js", shell::startFailureScript(),
         R"(({"localOrigin": "velmora://localhost"});)"},
        {"link_guard.js", shell::linkGuardScript(), R"(({"localOrigin": "velmora://localhost"});)"},
        {"probe.js", shell::probeScript(R"({"invoke":["a<b"]})"),
         R"(({"channel": "velmoraProbe", "bridgeName": "__VELMORA_BRIDGE__", )"
         R"("shellGlobalName": "__VELMORA__", "downloadOutcomeEvent": "velmora-download-outcome", )"
         R"("optionsText": "{\"invoke\":[\"a\u003cb\"]}"});)"},
    };
    for (const Case& c : cases) {
        const std::string file = pageFile(c.file);
        // An ASSERT inside the loop stops the whole test at the first empty or missing file,
        // naming it.
        ASSERT_FALSE(file.empty()) << c.file;
        // Each mismatch is reported with its file name, so one failing script does not hide the
        // others.
        EXPECT_EQ(c.script, "(function (parameters) {\n" + file + "\n})" + c.call + "\n") << c.file;
    }
}

// A parameter the table gives and the script never reads, or one it reads and is never given,
// is a name spelt differently on the two sides.
TEST(PageScripts, TheBridgeReadsEveryParameterItIsGivenAndNoOther) {
    std::set<std::string> given;
    // Only the parameter names matter here; the token value is arbitrary.
    for (const shell::PageParameter& parameter : shell::bridgeParameters("0123abcd"))
        given.insert(std::string(parameter.name));
    // Comparing the sets catches both a parameter given but never read and one read but never
    // given.
    EXPECT_EQ(namesRead(pageFile("bridge.js")), given);
    // The other scripts take their names straight from the calls in the first test, so those lists
    // are spelt out here.
    EXPECT_EQ(namesRead(pageFile("start_failure.js")), std::set<std::string>{"localOrigin"});
    EXPECT_EQ(namesRead(pageFile("link_guard.js")), std::set<std::string>{"localOrigin"});
    EXPECT_EQ(namesRead(pageFile("probe.js")),
              (std::set<std::string>{"channel", "bridgeName", "shellGlobalName",
                                     "downloadOutcomeEvent", "optionsText"}));
}

TEST(BridgeScript, DefinesThePageBridgeAndTheShellGlobalUnderTheSharedNames) {
    EXPECT_EQ(shell::kPageBridgeName, "__VELMORA_BRIDGE__");
    EXPECT_EQ(shell::kShellGlobalName, "__VELMORA__");
    EXPECT_EQ(shell::kDownloadOutcomeEvent, "velmora-download-outcome");
    const std::string script = pageFile("bridge.js");
    // bridge.js must get both global names from its parameters, so the constants above and the
    // script cannot drift apart.
    EXPECT_NE(script.find("fixed(parameters.bridgeName, { invoke: invoke });"), std::string::npos);
    EXPECT_NE(script.find("fixed(parameters.shellGlobalName, {});"), std::string::npos);
    // The script returns at once in any frame but the top one, so subframes get neither global.
    EXPECT_NE(script.find("if (window.top !== window) return;"), std::string::npos)
        << "the top frame only";
}

TEST(BridgeScript, OnlyTheExactTokenMarksTheBridgeSpeaking) {
    const std::string token = "4f1c0a9e33d2b7c855e0a1f2c3d4e5f6";
    EXPECT_TRUE(shell::tokensMatch(token, token));
    // The given tokens are empty, one short at the front, one extra at the end, the same length
    // but differing in the last digit, and all NUL bytes of the same length. None may match.
    for (const std::string& given :
         {std::string(), token.substr(1), token + "0",
          std::string("4f1c0a9e33d2b7c855e0a1f2c3d4e5f7"), std::string(token.size(), '\0')})
        EXPECT_FALSE(shell::tokensMatch(token, given)) << given;
    // An empty expected token never matches, even an empty given one, so a shell with no token
    // leaves the bridge silent.
    EXPECT_FALSE(shell::tokensMatch("", "")) << "no token, no bridge";
}

}  // namespace
}  // namespace velmora
