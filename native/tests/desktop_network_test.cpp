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

// NAME is a host name no one else asks for; each use adds its own first label.
const std::string kLeakAttempts = R"JS(
  var trap = "http://127.0.0.1:PORT/";
  var named = function (label) { return "http://" + label + ".NAME:PORT/"; };
  var outcomes = {};
  var note = function (kind, what) { outcomes[kind] = String(what); };
  var press = function (target) {
    ["pointerover", "mouseover", "mouseenter", "pointerdown", "mousedown", "pointerup", "mouseup"].forEach(function (type) {
      target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window }));
    });
  };
  var link = function (address, text) {
    var a = document.createElement("a");
    a.href = address;
    a.textContent = text;
    document.body.appendChild(a);
    return a;
  };
  // Clicked by page code, hovered and pressed, opened with the middle button.
  [trap + "click", named("click")].forEach(function (address, i) {
    var a = link(address, "link " + i);
    press(a);
    a.click();
    a.dispatchEvent(new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 }));
  });
  var area = document.createElement("map");
  area.innerHTML = '<area shape="rect" coords="0,0,10,10" href="' + named("area") + '">';
  document.body.appendChild(area);
  area.firstChild.click();
  var svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.innerHTML = '<a href="' + named("svg") + '"><rect width="10" height="10"/></a>';
  document.body.appendChild(svg);
  svg.querySelector("rect").dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  // Look-ahead of every kind.
  [["preconnect", trap], ["preconnect", named("preconnect")], ["dns-prefetch", "//dns-prefetch.NAME"],
   ["prefetch", named("prefetch") + "x"], ["preload", named("preload") + "x.js"], ["modulepreload", named("modulepreload") + "x.js"]]
    .forEach(function (hint) {
      var element = document.createElement("link");
      element.rel = hint[0];
      element.href = hint[1];
      if (hint[0] === "preload") element.as = "script";
      document.head.appendChild(element);
    });
  // The requests the content filter already stops, to a name this time.
  fetch(named("fetch")).then(function () { note("fetch", "loaded"); }, function (e) { note("fetch", e); });
  var img = new Image();
  img.src = named("img") + "x.png";
  try { new WebSocket("ws://websocket.NAME:PORT/"); } catch (e) { note("websocket", e); }
  try { new EventSource(named("events")); } catch (e) { note("eventsource", e); }
  try { navigator.sendBeacon(named("beacon"), "x"); } catch (e) { note("beacon", e); }
  try {
    var peer = new RTCPeerConnection({ iceServers: [{ urls: "stun:stun.NAME:PORT" }] });
    peer.createDataChannel("x");
    peer.createOffer().then(function (offer) { return peer.setLocalDescription(offer); }).catch(function (e) { note("webrtc", e); });
  } catch (e) { note("webrtc", e); }
  try { window.open(named("popup")); } catch (e) { note("popup", e); }
  try {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", named("xhr"));
    xhr.send();
  } catch (e) { note("xhr", e); }
  var style = document.createElement("style");
  style.textContent = '@import url("' + named("import") + 'x.css");' +
    ' @font-face { font-family: leak; src: url("' + named("font") + 'x.woff2"); }' +
    ' body { font-family: leak; background-image: url("' + named("background") + 'x.png"); }';
  document.head.appendChild(style);
  var set = new Image();
  set.srcset = named("srcset") + "x.png 1x, " + trap + "srcset.png 2x";
  document.body.appendChild(set);
  try { new Worker(named("worker") + "x.js"); } catch (e) { note("worker", e); }
  [["", named("script") + "x.js"], ["module", named("module") + "x.js"]].forEach(function (kind) {
    var script = document.createElement("script");
    if (kind[0]) script.type = kind[0];
    script.src = kind[1];
    document.head.appendChild(script);
  });
  var frame = document.createElement("iframe");
  frame.src = named("frame");
  document.body.appendChild(frame);
  var media = document.createElement("video");
  media.preload = "auto";
  media.src = named("media") + "x.webm";
  document.body.appendChild(media);
  // Navigations of the top document: each is refused, and the page stays where it is.
  var refresh = document.createElement("meta");
  refresh.httpEquiv = "refresh";
  refresh.content = "0;url=" + named("refresh");
  document.head.appendChild(refresh);
  var form = document.createElement("form");
  form.method = "post";
  form.action = named("form");
  document.body.appendChild(form);
  try { form.submit(); } catch (e) { note("form", e); }
  try { location.href = named("location"); } catch (e) { note("location", e); }
  // A link over the whole window for the real pointer.
  var cover = link(named("pointer"), "cover");
  cover.style.cssText = "position:fixed;inset:0;z-index:2147483647;display:block;background:#fff";
  // The page's last word comes three seconds after the real click, so that late connections and
  // look-ups have had their time.
  cover.addEventListener("click", function () {
    report("pointer-clicked", {});
    setTimeout(function () { report("attempts-done", { outcomes: outcomes, href: location.href }); }, 3000);
  });
  report("links-ready", {});
)JS";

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
    const std::string script =
        replaced(replaced(kLeakAttempts, "PORT", std::to_string(trap->port())), "NAME", name);
    DesktopSession::Options options = probedHost(script);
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
