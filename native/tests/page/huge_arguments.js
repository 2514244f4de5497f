// Four megabytes of arguments, for a command refused and for one granted, and the odd cases;
// first how long the page takes to copy them itself.
/* global time, cases */
var big = new Uint8Array(4 * 1024 * 1024);
setTimeout(function () {
  var copyStarted = performance.now();
  var copied = JSON.stringify({ data: big }).length;
  report("copied", { ms: performance.now() - copyStarted, length: copied });
  time("refused-4mb", "plugin:window|close", { data: big });
  time("granted-4mb", "plugin:velmora-native|pdf_open", { data: big });
  cases("plugin:velmora-native|pdf_open");
}, 500);
