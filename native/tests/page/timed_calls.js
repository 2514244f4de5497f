// Calls the bridge with each case and reports how and how fast it settled: `time(label,
// command, args)` for one call, `cases(command)` for the arguments that cannot cross.
/* exported time, cases */
var bridge = window.__VELMORA_BRIDGE__;
var time = function (label, command, args) {
  var started = performance.now();
  var settled = function (ok, value) {
    report("settled", {
      label: label,
      ok: ok,
      value: ok ? value : String(value),
      ms: performance.now() - started,
    });
  };
  try {
    bridge.invoke(command, args).then(
      function (v) {
        settled(true, v);
      },
      function (e) {
        settled(false, e);
      },
    );
  } catch (error) {
    report("threw", { label: label, error: String(error) });
  }
};
var sparse = [];
sparse.length = 1e8;
var deep = {};
for (var i = 0, at = deep; i < 100000; i++) at = at.next = {};
var throwing = {};
Object.defineProperty(throwing, "boom", {
  enumerable: true,
  get: function () {
    throw new Error("no");
  },
});
var cases = function (command) {
  time("sparse", command, { pages: sparse });
  time("function", command, { callback: function () {} });
  time("symbol", command, { tag: Symbol("x") });
  time("node", command, { node: document.body });
  time("getter", command, throwing);
  time("deep", command, deep);
  time("bigint", command, { n: BigInt(1) });
};
