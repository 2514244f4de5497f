// Once the application has drawn, a script of its own that fails to load (here the page is
// served in its place); reports whether the start-failure message came up.
var late = document.createElement("script");
late.src = "/assets/no-such-file.js";
late.onload = late.onerror = function () {
  setTimeout(function () {
    report("late", {
      alert: !!document.querySelector("[data-testid=start-failure]"),
      root: document.getElementById("root").childElementCount,
    });
  }, 200);
};
var wait = function () {
  if (document.getElementById("root").childElementCount > 0) document.head.appendChild(late);
  else setTimeout(wait, 50);
};
wait();
