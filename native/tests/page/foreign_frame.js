// The script of a sandboxed frame of no origin: it posts on the bridge's channel straight away,
// with a made-up token and with none, and looks for the bridge in its parent. It reports on the
// probe's channel itself, having no probe of its own.
var tell = function (what, data) {
  window.webkit.messageHandlers.velmoraProbe.postMessage(
    JSON.stringify(Object.assign({ kind: "frame-" + what }, data)),
  );
};
var channel =
  window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;
tell("sees", {
  channel: !!channel,
  bridge: typeof window.__VELMORA_BRIDGE__,
  origin: String(window.origin),
});
var attempt = function (label, message) {
  try {
    Promise.resolve(channel.postMessage(message)).then(
      function (reply) {
        tell("call", { label: label, ok: true, reply: reply });
      },
      function (error) {
        tell("call", { label: label, ok: false, error: String((error && error.message) || error) });
      },
    );
  } catch (error) {
    tell("call", { label: label, ok: false, error: String(error) });
  }
};
attempt("no-token", { kind: "invoke", command: "plugin:velmora-native|is_available", args: {} });
attempt("guessed-token", {
  kind: "invoke",
  token: "00000000000000000000000000000000",
  command: "plugin:velmora-native|is_available",
  args: {},
});
attempt("save", { kind: "save", token: "", url: "data:text/plain,frame", name: "frame.txt" });
try {
  tell("parent", { bridge: typeof parent.__VELMORA_BRIDGE__ });
} catch (error) {
  tell("parent", { error: String(error.name) });
}
