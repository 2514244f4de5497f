// A page that asks to print gets no dialog: printing would hand the open document, unburned, to
// whatever printer or file the dialog offers. The page goes on as if nothing had happened.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop_session.hpp"
#include "probe_script.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

TEST(DesktopPrint, APrintFromThePageOpensNoDialogAndThePageGoesOn) {
    DesktopSession host(
        desktopHost(nlohmann::json{{"script", testPageCode("print_twice.js")}}.dump()));
    auto stillHere = host.waitForReport("\"still-here\"", 60s);
    ASSERT_TRUE(stillHere.has_value()) << host.standardError();
    EXPECT_EQ(stillHere->find("\"root\":0"), std::string::npos) << *stillHere;

    // No window of any program's opened, the print dialog above all.
    EXPECT_EQ(commandOutput("xdotool search --onlyvisible --name Print 2>/dev/null"), "");
    EXPECT_EQ(host.visibleWindows(), 1);
    const std::string& errors = host.standardError();
    const std::string line = "velmora-studio: the page asked to print; refused\n";
    std::size_t first = errors.find(line);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_NE(errors.find(line, first + 1), std::string::npos) << "one line each time";
}

}  // namespace
}  // namespace velmora::testing
