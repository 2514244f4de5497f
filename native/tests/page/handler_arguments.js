// Arguments for the test plugin's echo, which does take them: plain ones, bytes, and the odd
// cases.
/* global time, cases */
time("plain", "plugin:velmora-test|echo", { name: "a\u2014b", list: [1, 2] });
time("bytes", "plugin:velmora-test|echo", { data: new Uint8Array(1024) });
// Small as bytes, but its JSON text, index by index, is far over the limit.
time("typed", "plugin:velmora-test|echo", { data: new Uint8Array(48 * 1024 * 1024) });
cases("plugin:velmora-test|echo");
