// The page's bridge to the shell, in the top document of the local origin only. The shell runs
// this as the body of a function of `parameters`: the token, the channel, the names the bridge
// is defined under, the limits and the refusal texts (see bridgeParameters in the shell).
//
// The channel, its postMessage and the DOM functions the bridge relies on are captured before
// any page script runs, so the page cannot swap them under the bridge. Rejections always carry
// plain text. Arguments that the message channel cannot copy (functions, symbols, DOM nodes,
// getters that throw, absurd nesting) and arguments above the size limit are turned back here,
// so every call settles.
"use strict";
if (window.top !== window) return;
var handlers = window.webkit && window.webkit.messageHandlers;
var channel = handlers && handlers[parameters.channel];
if (!channel) return;
var token = parameters.token;
var limit = parameters.argumentLimit;
var nameLimit = parameters.nameLimit;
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
var uncopyable = parameters.uncopyable;
var tooLarge = parameters.tooLarge;
// Text crosses to the shell as UTF-8, where a NUL or a surrogate without its partner would
// end it early: such a unit is found here, before anything is sent.
var brokenAt = function (text) {
  for (var i = 0; i < text.length; i++) {
    var unit = codeAt(text, i);
    if (unit === 0 || (unit >= 0xdc00 && unit <= 0xdfff)) return i;
    if (unit >= 0xd800 && unit <= 0xdbff) {
      var next = i + 1 < text.length ? codeAt(text, i + 1) : 0;
      if (next < 0xdc00 || next > 0xdfff) return i;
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
    else if (unit >= 0xd800 && unit <= 0xdbff) {
      bytes += 4;
      i++;
    } else bytes += 3;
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
    var entry = pending.pop(),
      value = entry[0],
      depth = entry[1];
    var type = typeof value;
    if (type === "function" || type === "symbol") return uncopyable + " (a " + type + ")";
    if (type === "string") {
      size += value.length + 2;
    } else if (type !== "object" || value === null) {
      size += 1;
    } else if (seen.has(value)) {
      continue;
    } else {
      seen.add(value);
      if (depth > 1000) return uncopyable + " (nested too deeply)";
      if (value instanceof NodeType) return uncopyable + " (a document node)";
      // A typed array is written index by index: at least `"0":0,` for each element.
      if (isView(value)) {
        size += (value.length || 0) * 6;
      } else if (value instanceof ArrayBuffer || value instanceof Blob || value instanceof RegExp) {
        size += 2;
      } else if (value instanceof Date) {
        size += 4;
      } else {
        var keys = keysOf(value);
        // An array holds a comma for each index, filled or not, and "null" for each hole.
        if (isArray(value)) size += value.length + Math.max(0, value.length - keys.length) * 4;
        else size += keys.length * 4;
        if (size > limit) break;
        for (var i = 0; i < keys.length; i++) {
          var child;
          try {
            child = value[keys[i]];
          } catch (error) {
            return uncopyable + ' (reading "' + keys[i] + '" failed: ' + textOf(error) + ")";
          }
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
    var fail = function (error) {
      reject(textOf(error));
    };
    // Every UTF-16 unit is at least one byte, so a long name is told without counting.
    if (name.length > nameLimit || utf8Length(name) > nameLimit)
      return reject(parameters.nameTooLong);
    if (brokenAt(name) >= 0) return reject(parameters.nameBroken);
    var first;
    try {
      first = post({ token: token, kind: "invoke", command: name });
    } catch (error) {
      return fail(error);
    }
    Promise.resolve(first).then(function (admitted) {
      var refused = checkArguments(value);
      if (refused) return reject(refused);
      var json;
      try {
        json = JSON.stringify(value);
      } catch (error) {
        return reject(uncopyable + ": " + textOf(error));
      }
      if (json === undefined) json = "{}";
      // What crosses is the JSON text in UTF-8, at most three bytes for each unit.
      if (json.length > limit || (json.length * 3 > limit && utf8Length(json) > limit))
        return reject(tooLarge);
      var second;
      try {
        second = post({
          token: token,
          kind: "invoke",
          command: name,
          ticket: admitted && admitted.ticket,
          json: json,
        });
      } catch (error) {
        return fail(error);
      }
      Promise.resolve(second).then(resolve, fail);
    }, fail);
  });
};
// The page saves a file by clicking a download link to data it made. Only such a click in
// this document becomes a download, handed to the shell with its name; navigations and
// frames never download.
var localObject = "blob:" + location.origin + "/";
window.addEventListener(
  "click",
  function (event) {
    var target = event.target;
    if (!(target instanceof Element)) return;
    var link = closest.call(target, "a[download]");
    if (!link) return;
    var address = String(hrefOf.call(link));
    if (address.indexOf(localObject) !== 0 && address.indexOf("data:") !== 0) return;
    event.preventDefault();
    try {
      post({
        token: token,
        kind: "save",
        url: address,
        name: mended(String(getAttribute.call(link, "download") || "")),
      });
    } catch (error) {
      void error;
    }
  },
  true,
);
var fixed = function (name, value) {
  Object.defineProperty(window, name, {
    value: Object.freeze(value),
    writable: false,
    configurable: false,
    enumerable: false,
  });
};
fixed(parameters.bridgeName, { invoke: invoke });
fixed(parameters.shellGlobalName, {});
