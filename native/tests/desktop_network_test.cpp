// The window's network session goes nowhere, whatever the page does: run in a network of the
// test's own, with a connection trap on 127.0.0.1 and a name server trap as the only resolver,
// the page clicks, hovers and presses links, asks for look-ahead of every kind and sends the
// usual requests, and neither trap hears a thing, while the test's own requests are recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "desktop_session.hpp"
#include "private_network.hpp"
#include "probe_script.hpp"
#include "trap_server.hpp"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

TEST(DesktopNetwork, NoClickHintOrRequestOfThePageConnectsOrLooksUpAName) {
    PrivateNetwork network;
    if (!network.failure().empty()) GTEST_SKIP() << network.failure();
    std::optional<TrapServer> trap;
    std::optional<DnsTrap> names;
    network.inside([&] {
        trap.emplace();
        names.emplace();
    });
    ASSERT_GT(trap->port(), 0);
    ASSERT_TRUE(names->listening());

    const std::string name = "velmora-leak-" + std::to_string(getpid()) + ".test";
    // A host name no one else asks for; each use in the page adds its own first label.
    DesktopSession::Options options =
        probedHost({"leak_attempts.js"},
                   "\"port\":" + std::to_string(trap->port()) + ",\"name\":" + jsonString(name));
    options.network = network.holder();
    DesktopSession host(options);
    auto window = host.waitForWindow("Velmora Studio", 60s);
    ASSERT_TRUE(window.has_value()) << host.standardError();
    ASSERT_TRUE(host.waitForReport("\"links-ready\"", 60s).has_value()) << host.standardError();

    // The real pointer hovers, rests, presses and lets go over the covering link.
    const std::string id = std::to_string(*window);
    ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " 300 300 sleep 0.5 mousedown 1 " +
                           "sleep 0.5 mouseup 1")
                              .c_str()),
              0);
    ASSERT_TRUE(host.waitForReport("\"pointer-clicked\"", 60s).has_value());
    auto done = host.waitForReport("\"attempts-done\"", 60s);
    ASSERT_TRUE(done.has_value()) << host.standardError();
    EXPECT_NE(done->find("\"href\":\"velmora://localhost/"), std::string::npos) << *done;

    std::vector<std::string> connections = trap->hits();
    std::vector<std::string> queries = names->queries();
    EXPECT_TRUE(connections.empty()) << joined(connections) << *done;
    EXPECT_TRUE(queries.empty()) << joined(queries) << *done;

    // The traps do record what reaches them in this network: a connection of the test's own,
    // and a name looked up by a program started the way the host was.
    network.inside([&] { EXPECT_TRUE(knockOn(trap->port())); });
    EXPECT_NE(network.run("getent hosts control." + name), 127);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (
        (trap->hits().size() <= connections.size() || names->queries().size() <= queries.size()) &&
        std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(trap->hits().empty());
    EXPECT_EQ(trap->hits().back(), "GET /control HTTP/1.0");
    ASSERT_FALSE(names->queries().empty());
    EXPECT_EQ(names->queries().back(), "control." + name);
}

}  // namespace
}  // namespace velmora::testing
