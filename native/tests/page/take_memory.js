// Keeps taking memory, 32 MiB at a time, unless the address carries the notice of an end.
if (!location.search) {
  var held = [];
  setInterval(function () {
    held.push(new Uint8Array(32 << 20).fill(7));
  }, 20);
}
