#include <cstdio>
#include <string>

#include "velmora/shell/bridge_names.hpp"
#include "velmora/shell/command_check.hpp"

namespace velmora::shell {

std::string javascriptStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool tokensMatch(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}

MessageKind messageKindOf(std::string_view kind) {
    if (kind == "invoke") return MessageKind::invoke;
    if (kind == "save") return MessageKind::save;
    return MessageKind::unknown;
}

std::string bridgeScript(std::string_view token) {
    // The channel, its postMessage and the DOM functions the bridge relies on are captured
    // before any page script runs, so the page cannot swap them under the bridge. Rejections
    // always carry plain text. Arguments that the message channel cannot copy (functions,
    // symbols, DOM nodes, getters that throw, absurd nesting) and arguments above the size
    // limit are turned back here, so every call settles.
    return std::string(R"JS((function (token, channelName, limit, nameLimit, brokenName, longName) {
  "use strict";
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[channelName];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var closest = Element.prototype.closest;
  var hrefOf = Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype, "href").get;
  var getAttribute = Element.prototype.getAttribute;
  var codeAt = Function.prototype.call.bind(String.prototype.charCodeAt);
  var slice = Function.prototype.call.bind(String.prototype.slice);
  var isView = ArrayBuffer.isView;
  var keysOf = Object.keys;
  var isArray = Array.isArray;
  var NodeType = Node;
  var textOf = function (error) {
    if (typeof error === "string") return error;
    if (error && error.message !== undefined) return String(error.message);
    return String(error);
  };
  var uncopyable = "command refused: the arguments cannot be copied";
  var tooLarge = "command refused: the arguments are larger than " + Math.round(limit / 1048576) + " MB";
  // Text crosses to the shell as UTF-8, where a NUL or a surrogate without its partner would
  // end it early: such a unit is found here, before anything is sent.
  var brokenAt = function (text) {
    for (var i = 0; i < text.length; i++) {
      var unit = codeAt(text, i);
      if (unit === 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return i;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        var next = i + 1 < text.length ? codeAt(text, i + 1) : 0;
        if (next < 0xDC00 || next > 0xDFFF) return i;
        i++;
      }
    }
    return -1;
  };
  // The text with each such unit replaced by "_", the rest kept as it is.
  var mended = function (text) {
    var out = "";
    for (var at = brokenAt(text); at >= 0; at = brokenAt(text)) {
      out += slice(text, 0, at) + "_";
      text = slice(text, at + 1);
    }
    return out + text;
  };
  // Bytes of well-formed text in UTF-8.
  var utf8Length = function (text) {
    var bytes = 0;
    for (var i = 0; i < text.length; i++) {
      var unit = codeAt(text, i);
      if (unit < 0x80) bytes += 1;
      else if (unit < 0x800) bytes += 2;
      else if (unit >= 0xD800 && unit <= 0xDBFF) { bytes += 4; i++; }
      else bytes += 3;
    }
    return bytes;
  };
  // Walks the arguments once, without recursion, the way the channel's copy would. What it
  // counts is never more than the JSON text will hold, so it turns back early only what the
  // count of that text would turn back later.
  var checkArguments = function (root) {
    var pending = [[root, 0]];
    var seen = new Set();
    var size = 0;
    while (pending.length) {
      var entry = pending.pop(), value = entry[0], depth = entry[1];
      var type = typeof value;
      if (type === "function" || type === "symbol") return uncopyable + " (a " + type + ")";
      if (type === "string") { size += value.length + 2; }
      else if (type !== "object" || value === null) { size += 1; }
      else if (seen.has(value)) { continue; }
      else {
        seen.add(value);
        if (depth > 1000) return uncopyable + " (nested too deeply)";
        if (value instanceof NodeType) return uncopyable + " (a document node)";
        // A typed array is written index by index: at least `"0":0,` for each element.
        if (isView(value)) { size += (value.length || 0) * 6; }
        else if (value instanceof ArrayBuffer || value instanceof Blob || value instanceof RegExp) { size += 2; }
        else if (value instanceof Date) { size += 4; }
        else {
          var keys = keysOf(value);
          // An array holds a comma for each index, filled or not, and "null" for each hole.
          if (isArray(value)) size += value.length + Math.max(0, value.length - keys.length) * 4;
          else size += keys.length * 4;
          if (size > limit) break;
          for (var i = 0; i < keys.length; i++) {
            var child;
            try { child = value[keys[i]]; }
            catch (error) { return uncopyable + " (reading \"" + keys[i] + "\" failed: " + textOf(error) + ")"; }
            if (!isArray(value)) size += keys[i].length;
            pending.push([child, depth + 1]);
          }
        }
      }
      if (size > limit) break;
    }
    if (size > limit) return tooLarge;
    return null;
  };
  // The command goes first and alone: a refused one never has its arguments copied. Only for
  // a command that a handler takes do the arguments follow, as JSON text.
  var invoke = function (command, args, options) {
    void options;
    var name = String(command);
    var value = args === undefined || args === null ? {} : args;
    return new Promise(function (resolve, reject) {
      var fail = function (error) { reject(textOf(error)); };
      // Every UTF-16 unit is at least one byte, so a long name is told without counting.
      if (name.length > nameLimit || utf8Length(name) > nameLimit) return reject(longName);
      if (brokenAt(name) >= 0) return reject(brokenName);
      var first;
      try { first = post({ token: token, kind: "invoke", command: name }); } catch (error) { return fail(error); }
      Promise.resolve(first).then(function (admitted) {
        var refused = checkArguments(value);
        if (refused) return reject(refused);
        var json;
        try { json = JSON.stringify(value); } catch (error) { return reject(uncopyable + ": " + textOf(error)); }
        if (json === undefined) json = "{}";
        // What crosses is the JSON text in UTF-8, at most three bytes for each unit.
        if (json.length > limit || (json.length * 3 > limit && utf8Length(json) > limit)) return reject(tooLarge);
        var second;
        try { second = post({ token: token, kind: "invoke", command: name, ticket: admitted && admitted.ticket, json: json }); }
        catch (error) { return fail(error); }
        Promise.resolve(second).then(resolve, fail);
      }, fail);
    });
  };
  // The page saves a file by clicking a download link to data it made. Only such a click in
  // this document becomes a download, handed to the shell with its name; navigations and
  // frames never download.
  var localObject = "blob:" + location.origin + "/";
  window.addEventListener("click", function (event) {
    var target = event.target;
    if (!(target instanceof Element)) return;
    var link = closest.call(target, "a[download]");
    if (!link) return;
    var address = String(hrefOf.call(link));
    if (address.indexOf(localObject) !== 0 && address.indexOf("data:") !== 0) return;
    event.preventDefault();
    try {
      post({ token: token, kind: "save", url: address, name: mended(String(getAttribute.call(link, "download") || "")) });
    } catch (error) { void error; }
  }, true);
  var fixed = function (name, value) {
    Object.defineProperty(window, name, { value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  };
  fixed()JS") +
           javascriptStringLiteral(kPageBridgeName) +
           R"JS(, { invoke: invoke });
  fixed()JS" +
           javascriptStringLiteral(kShellGlobalName) + R"JS(, {});
})()JS" + javascriptStringLiteral(token) +
           ", " + javascriptStringLiteral(kMessageChannel) + ", " +
           std::to_string(kArgumentLimitBytes) + ", " + std::to_string(kCommandNameLimitBytes) +
           ", " + javascriptStringLiteral(refusalText(Refusal::nameBroken)) + ", " +
           javascriptStringLiteral(refusalText(Refusal::nameTooLong)) + ");\n";
}

std::string startFailureScript() {
    return std::string(R"JS((function (localOrigin) {
  "use strict";
  if (window.top !== window) return;
  var own = function (address) { return typeof address === "string" && address.indexOf(localOrigin + "/") === 0; };
  var pathOf = function (address) { return address.slice(localOrigin.length).split(/[?#]/)[0]; };
  var started = function () {
    var root = document.getElementById("root");
    return !!(root && root.childElementCount > 0);
  };
  var told = false;
  var tell = function (file) {
    if (told || started()) return;
    told = true;
    var line = function (text) {
      var paragraph = document.createElement("p");
      paragraph.textContent = text;
      paragraph.style.cssText = "margin:0 0 12px";
      return paragraph;
    };
    var message = document.createElement("div");
    message.setAttribute("role", "alert");
    message.setAttribute("data-testid", "start-failure");
    message.style.cssText = "max-width:36rem;margin:15vh auto;padding:0 24px;font:15px/1.5 system-ui,sans-serif;color:#111";
    message.append(line("Velmora Studio could not start: its file " + file + " is damaged."),
                   line("Reinstalling Velmora Studio fixes it."));
    var body = document.body || document.documentElement.appendChild(document.createElement("body"));
    body.replaceChildren(message);
    body.style.cssText = "margin:0;background:#fff";
    document.title = "Velmora Studio";
  };
  // A script, module or style sheet of the program's own that did not load, and an error
  // thrown by one of its scripts as it ran; requests elsewhere are the content filter's.
  window.addEventListener("error", function (event) {
    var target = event.target;
    if (target instanceof HTMLScriptElement || target instanceof HTMLLinkElement) {
      var address = target instanceof HTMLScriptElement ? target.src : target.href;
      if (own(address)) tell(pathOf(address));
      return;
    }
    if (own(event.filename)) tell(pathOf(event.filename));
  }, true);
  // A page that holds no application at all: the page itself is damaged.
  document.addEventListener("DOMContentLoaded", function () {
    if (!document.getElementById("root") || !document.querySelector("script[type=module]"))
      tell(pathOf(location.href) === "/" ? "/index.html" : pathOf(location.href));
  });
})()JS") + javascriptStringLiteral(kLocalOrigin) +
           ");\n";
}

std::string linkGuardScript() {
    // The path is walked rather than the target, so that a link in a shadow tree or around an
    // image is found too; SVG links carry their address in an animated attribute.
    return std::string(R"JS((function (localOrigin) {
  "use strict";
  var kept = ["blob:", "data:", "about:", "javascript:"];
  var mayFollow = function (address) {
    var url;
    try { url = new URL(address, document.baseURI); } catch (error) { return false; }
    // A scheme of the program's own has no standard origin: its parts are compared instead.
    if (url.protocol + "//" + url.host === localOrigin) return true;
    return kept.indexOf(url.protocol) >= 0;
  };
  var addressOf = function (node) {
    if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement)
      return node.hasAttribute("href") ? node.href : null;
    if (typeof SVGAElement !== "undefined" && node instanceof SVGAElement) {
      var href = node.href && node.href.animVal;
      return href ? String(href) : null;
    }
    return null;
  };
  var guard = function (event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var address = addressOf(path[i]);
      if (address === null) continue;
      if (!mayFollow(address)) event.preventDefault();
      return;
    }
  };
  window.addEventListener("click", guard, true);
  window.addEventListener("auxclick", guard, true);
})()JS") + javascriptStringLiteral(kLocalOrigin) +
           ");\n";
}

}  // namespace velmora::shell
