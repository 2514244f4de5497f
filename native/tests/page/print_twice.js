// Asks to print twice in a row, then reports that the page is still there.
var ask = function () {
  window.print();
  report("printed", {});
  setTimeout(function () {
    report("still-here", { root: document.getElementById("root").childElementCount });
  }, 1500);
};
setTimeout(function () {
  ask();
  ask();
}, 0);
